// Loaded into the ser2net the tests start (LD_PRELOAD): its pseudo-terminal
// keeps what was written to it when ser2net lets the device go.
//
// ser2net closes the device once the last connection ends. On a serial port
// it first waits until the port's output queue has gone out on the wire, and
// then throws away what is left (there is none). A pseudo-terminal has no such
// queue to wait on: the bytes written last are still on their way to the
// simulator, and the flush throws them away (a clock record, the end byte of a
// firmware file, whenever ser2net read them together with the end of the
// connection). Here the flush of the output is left out, which is what a
// drained serial port comes to; the input is flushed as before.
#include <asm/ioctls.h>
#include <dlfcn.h>
#include <termios.h>

#include <cstdarg>

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    using Ioctl = int (*)(int, unsigned long, void *);
    static const auto next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    if (request == TCFLSH) {
        const long queue = reinterpret_cast<long>(argument);
        if (queue == TCOFLUSH)
            return 0;
        if (queue == TCIOFLUSH)
            argument = reinterpret_cast<void *>(long(TCIFLUSH));
    }
    return next(fd, request, argument);
}
