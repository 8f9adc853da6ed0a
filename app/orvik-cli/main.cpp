// orvik-cli: the native commands from a terminal or a script.

#include "app/orvik-cli/front.h"

int main(int argc, char *argv[])
{
    return orvik::cli::run_front(argc, argv, stdout, stderr);
}
