/*
 * Passes the arguments on unchanged; NimbrelMain::main's result becomes the exit status.
 */
#include "NimbrelMain.h"

int main(int argc, char **argv)
{
    return NimbrelMain::main(argc, argv);
}
