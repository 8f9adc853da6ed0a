// The desktop part of orvik-cli, which the lean front runs in its place for
// the subcommands that need the whole native layer or the user interface.

#include "app/orvik-cli/cli.h"

int main(int argc, char *argv[])
{
    return orvik::cli::run(argc, argv, stdout, stderr);
}
