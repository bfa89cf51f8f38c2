#include <cstdio>

int main() {
    std::puts("plexa-cli: not built yet");
    return 2;
}
