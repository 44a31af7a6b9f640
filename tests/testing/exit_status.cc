// Ends at once with the status its argument names: the run command's test
// puts it in the launcher's place to see that status passed on.
#include <cstdlib>

int main(int argc, char** argv) { return argc > 1 ? std::atoi(argv[1]) : 0; }
