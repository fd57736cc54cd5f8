/*
 * Holds the program's module handle, which the runtime records at process start.
 */
#include "runtime/process.h"

HINSTANCE InstanceHandle;
