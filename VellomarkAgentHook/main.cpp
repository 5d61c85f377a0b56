/*
 * Passes the command line on to the hook's main and returns its result as the exit status.
 */
#include "VellomarkAgentHookMain.h"

int main(int argc, char** argv)
{
    return vellomark::agenthook::VellomarkAgentHookMain::main(argc, argv);
}
