// Host service stubs. Each stub clears the service vector's byte in
// GCB.GCB_TSSVEC, leaves the identifier vector * 2^32 + slot in %r11 for the
// service, and tail-jumps to GCB.svcvec[vector][slot]. Only %r10 and %r11 are
// used: neither carries an argument, and %rax (the vector-register count of a
// variadic call) is left alone, so the arguments, the stack and the service's
// result pass through untouched.

#include "host/service_list.h"

        .text

.macro STUB name, vector, slot
        .globl  \name
        .globl  _\name\()_\vector\()_\slot
        .type   \name, @function
        .type   _\name\()_\vector\()_\slot, @function
        .p2align 4
\name:
_\name\()_\vector\()_\slot:
        movq    qvo_gcb_anchor(%rip), %r10
        movq    8(%r10), %r11
        movb    $0, \vector(%r11)
        movq    (%r10), %r10
        movq    \vector*8(%r10), %r10
        movabsq $((\vector << 32) | \slot), %r11
        jmp     *\slot*8(%r10)
        .size   \name, . - \name
        .size   _\name\()_\vector\()_\slot, . - \name
.endm

// One stub for each service in the list; the assembler takes ';' as the end
// of a statement, so that the list's one line holds them all.
#define QVO_STUB(name, Name, vector, slot, params) STUB name, vector, slot;
        QVO_SERVICES(QVO_STUB)

        .section .note.GNU-stack,"",@progbits
