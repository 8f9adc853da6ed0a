// orvik-cli's core part, which the front runs in its place for `invoke`.

#include "app/orvik-cli/core_part.h"

int main(int argc, char *argv[])
{
    return orvik::cli::run_core_part(argc, argv, stdout, stderr);
}
