// A module for the loader's test: one entry that answers a known number.
#ifdef _WIN32
#define KESTO_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KESTO_EXPORT int KestoTestModuleAnswer() { return 42; }
