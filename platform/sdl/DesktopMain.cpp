/*
 * Prints the program's name and version, then exits with success.
 */
#include <cstdio>

int main()
{
    std::puts("tavo " TAVO_VERSION);
    return 0;
}
