// STUB generator: writes empty tables. To be replaced.
#include <fstream>
int main(int, char** argv) { std::ofstream(argv[2]) << "// empty\n"; return 0; }
