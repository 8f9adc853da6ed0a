// orvik-cli: the native commands from a terminal or a script.

#include "app/orvik-cli/cli.h"

int main(int argc, char *argv[])
{
    return orvik::cli::run(argc, argv, stdout, stderr);
}
