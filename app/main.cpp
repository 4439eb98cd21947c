// The program's entry: the scheduler over the terminal's platform.
#include "app/main_sequence.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
    static qv::posix::PosixPlatform platform(argc, argv);
    qv::runMainSequence(platform);
}
