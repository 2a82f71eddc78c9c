// The floor of a whole process: a C++ program that prints one line and ends.
#include <iostream>

int main()
{
    std::cout << "hello, world\n";
    return 0;
}
