// Leaks one block on purpose: under LeakSanitizer this program must fail, which shows that
// the leak check of the whole-program runs really looks.
#include <cstdlib>

void* volatile kept;

int main()
{
    kept = std::malloc(64);
    kept = nullptr;
    return 0;
}
