// The floor of a program's unit: the standard library's text alone.
#include <string>
int main() { return static_cast<int>(std::string("x").size()) - 1; }
