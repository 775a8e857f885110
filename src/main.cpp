/*
 * Passes the process arguments to run_host and returns its exit status.
 */
#include "app/start.h"

int main(int argc, char** argv) { return mirl::run_host(argc, argv); }
