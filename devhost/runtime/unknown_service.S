# The routine in every service slot that the host does not fill. A stub
# reaches it with the slot's identifier (vector << 32 | slot) in r11; it hands
# that on to devhost_report_unknown_service, which stops the process.
        .text
        .globl  devhost_unknown_service
        .hidden devhost_unknown_service
        .type   devhost_unknown_service, @function
devhost_unknown_service:
        .cfi_startproc
        mov     %r11, %rdi
        and     $-16, %rsp
        call    devhost_report_unknown_service
        ud2
        .cfi_endproc
        .size   devhost_unknown_service, .-devhost_unknown_service

        .section .note.GNU-stack,"",@progbits
