; A stand-in for an MS-DOS DOOM.EXE (an MZ executable), for runs under DOSBox.
; It writes RAN.TXT into the current directory:
;   line 1: the current drive and directory ("C:\DOOM")
;   line 2: the command tail exactly as received
;   then, for each blank-separated word of the tail that opens as a file:
;   "+WORD " followed by the first 8 bytes of that file
; and exits with the number written in EXITCODE.TXT (0 when there is none).
bits 16

section hdr start=0
        db 'MZ'
        dw image_bytes % 512            ; bytes in the last page
        dw (image_bytes + 511) / 512    ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw 0x1000                       ; minimum extra paragraphs
        dw 0xFFFF                       ; maximum extra paragraphs
        dw 0                            ; SS
        dw 0xFFF0                       ; SP
        dw 0                            ; checksum
        dw 0                            ; IP
        dw 0                            ; CS
        dw 0x1C                         ; relocation table
        dw 0                            ; overlay
        times 32 - ($ - $$) db 0

section img follows=hdr vstart=0
image_start:
        mov ax, cs
        mov ds, ax                      ; ES keeps the PSP
        mov di, outbuf

        mov ah, 0x19                    ; current drive
        int 0x21
        add al, 'A'
        mov [di], al
        mov byte [di+1], ':'
        mov byte [di+2], '\'
        add di, 3
        mov ah, 0x47                    ; current directory
        xor dl, dl
        mov si, cwd_buf
        int 0x21
        mov si, cwd_buf
.cwd:   lodsb
        or al, al
        jz .cwd_done
        mov [di], al
        inc di
        jmp .cwd
.cwd_done:
        call crlf

        xor cx, cx
        mov cl, [es:0x80]               ; the tail
        mov si, 0x81
        mov bx, tail
.tail:  jcxz .tail_done
        mov al, [es:si]
        mov [di], al
        mov [bx], al
        inc si
        inc di
        inc bx
        dec cx
        jmp .tail
.tail_done:
        mov byte [bx], 0
        call crlf

        mov si, tail                    ; each word that opens as a file
.word:  cmp byte [si], ' '
        jne .word_start
        inc si
        jmp .word
.word_start:
        cmp byte [si], 0
        je .words_done
        mov bx, word_buf
.copy:  mov al, [si]
        cmp al, ' '
        je .copied
        or al, al
        jz .copied
        mov [bx], al
        inc bx
        inc si
        jmp .copy
.copied:
        mov byte [bx], 0
        push si
        mov ax, 0x3D00
        mov dx, word_buf
        int 0x21
        jc .next
        mov bx, ax
        mov byte [di], '+'
        inc di
        mov si, word_buf
.nm:    lodsb
        or al, al
        jz .nm_done
        mov [di], al
        inc di
        jmp .nm
.nm_done:
        mov byte [di], ' '
        inc di
        mov ah, 0x3F
        mov cx, 8
        mov dx, di
        int 0x21
        jc .close
        add di, ax
.close: mov ah, 0x3E
        int 0x21
        call crlf
.next:  pop si
        jmp .word
.words_done:

        mov ah, 0x3C                    ; write RAN.TXT
        xor cx, cx
        mov dx, ran_name
        int 0x21
        jc .code
        mov bx, ax
        mov cx, di
        sub cx, outbuf
        mov dx, outbuf
        mov ah, 0x40
        int 0x21
        mov ah, 0x3E
        int 0x21

.code:  xor bl, bl                      ; exit code from EXITCODE.TXT
        mov ax, 0x3D00
        mov dx, code_name
        int 0x21
        jc .exit
        push ax
        mov bx, ax
        mov ah, 0x3F
        mov cx, 3
        mov dx, digits
        int 0x21
        pop bx
        push ax
        mov ah, 0x3E
        int 0x21
        pop cx
        xor bl, bl
        mov si, digits
.digit: jcxz .exit
        mov al, [si]
        sub al, '0'
        cmp al, 9
        ja .exit
        mov dl, al
        mov al, bl
        mov dh, 10
        mul dh
        add al, dl
        mov bl, al
        inc si
        dec cx
        jmp .digit
.exit:  mov al, bl
        mov ah, 0x4C
        int 0x21

crlf:   mov byte [di], 13
        mov byte [di+1], 10
        add di, 2
        ret

ran_name  db 'RAN.TXT', 0
code_name db 'EXITCODE.TXT', 0
image_end:
image_bytes equ 32 + (image_end - image_start)

section bss nobits vfollows=img
digits  resb 4
cwd_buf     resb 68
tail    resb 130
word_buf    resb 130
outbuf    resb 2048
