#include "app/driver.h"

int main()
{
    program_main();
}
