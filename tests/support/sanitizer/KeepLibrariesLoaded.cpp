// Linked into every test program of the sanitizer build: dlclose() keeps the
// library loaded. Mesa's GL driver keeps a few allocations for the life of
// the process and is unloaded when the last window closes; by the time the
// leak checker runs at exit, their allocation stacks point into unmapped code
// ("<unknown module>") and no suppression can name them. With the driver
// still mapped its frames resolve, and tools/lsan.supp names the driver, not
// any code of ours. Unloading a library early saves a test process nothing.
#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }
