// A C++ program that only prints a line: what starting any C++ program with
// the standard library costs.
#include <iostream>

int main() { std::cout << "hello\n"; }
