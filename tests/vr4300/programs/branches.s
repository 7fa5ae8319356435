# Branch edge cases; the test reads the registers left behind.
    .set noreorder
    .text
    li    $t0, -1
    li    $t3, 0x1234
    bgezal $t0, never            # not taken, still links
    addiu $s0, $zero, 1          # an ordinary delay slot runs
link:
    move  $s2, $ra
    la    $s5, link
    bnel  $zero, $zero, never    # likely, not taken: the slot does not run
    addiu $s1, $zero, 1
    addiu $s3, $zero, 7
    li    $t1, 1
    bnel  $t1, $zero, taken      # likely, taken: the slot runs
    addiu $s4, $zero, 9
    b     never
    nop
taken:
    # A likely branch not taken whose slot begins a line that is not in the instruction cache: the
    # slot must leave its registers alone however the miss is served.
    j     aligned
    nop
    .align 5
aligned:
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    bnel  $zero, $zero, never
    or    $s7, $t3, $t3
    addiu $s6, $zero, 5
    # A jump register with its low bits set fetches the aligned word.
    la    $t0, misaligned
    addiu $t0, $t0, 2
    jr    $t0
    nop
    b     never
    nop
misaligned:
    addiu $fp, $zero, 3
    j     done
    nop
done:
1:  b     1b
    nop
never:
    addiu $v1, $zero, 0xBAD
2:  b     2b
    nop
