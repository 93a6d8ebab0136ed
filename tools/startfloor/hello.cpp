// What any C++ program that prints a line costs to start and end.
#include <iostream>

int main() { std::cout << "Hello, world!\n"; }
