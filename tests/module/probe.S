// A service routine for the stub tests: records %r11 (the service identifier
// the stub leaves there) and continues into probe_target with the arguments
// and stack exactly as the stub passed them.
        .text
        .globl  probe_service
        .type   probe_service, @function
probe_service:
        movq    %r11, probe_ident(%rip)
        jmp     probe_target
        .size   probe_service, . - probe_service

        .bss
        .globl  probe_ident
        .type   probe_ident, @object
        .size   probe_ident, 8
        .p2align 3
probe_ident:
        .zero   8

        .section .note.GNU-stack,"",@progbits
