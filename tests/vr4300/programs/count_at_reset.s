# load address: 0xBFC00000
# Four reads of Count straight after the cold reset, each fetched uncached from the boot ROM.
    .set noreorder
    .text
    mfc0  $t0, $9
    mfc0  $t1, $9
    mfc0  $t2, $9
    mfc0  $t3, $9
1:  b     1b
    nop
