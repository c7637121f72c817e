// Calling a C library that reports a failure by calling an error function of
// ours that must not return (the PNG and JPEG libraries).
//
// Ours records what failed and jumps (longjmp) to the recovery point set by
// runGuarded, which then returns false; the caller destroys the library's
// objects, which frees everything the library allocated. The jump only
// crosses the library's C frames and our callbacks, none of which may hold an
// object with a destructor while the library may fail, and it lands in
// runGuarded's own frame, which holds none either; so no destructor is
// skipped and nothing leaks. runGuarded is never inlined, so that the
// caller's locals are never the ones a jump leaves indeterminate. Throwing a
// C++ exception through the library instead would depend on how the system's
// library was compiled; the jump does not.
#pragma once

#include <csetjmp>

namespace quill {

// Runs one step of library calls (creating the library's structures is one
// too); false when the library failed during it. Errors is the codec's error
// record, whose recovery (a std::jmp_buf) the error function jumps to. The
// step must create no object with a destructor.
template <class Errors, class Step> [[gnu::noinline]] bool runGuarded(Errors& errors, Step&& step)
{
    if (setjmp(errors.recovery) != 0)
        return false;
    step();
    return true;
}

} // namespace quill
