      * A COBOL main program that opens the query window as the
      * application would: CALL "KSTP2210" with a common area and the two
      * context words, the window played from the script that
      * APP_SCREEN_SCRIPT names. It then shows what the call gave back:
      * RETURN-CODE, every byte of the common area that changed, and the
      * context words, and ends with STOP RUN.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. WINHOST.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
      * The bytes that no field names carry text of their own, so that a
      * launched module can be seen to receive them.
       01 COMMON-AREA.
          05 CA-PROGRAM-PATH  PIC X(40) VALUE "PGMS\KST\KSTP2210.DLL".
          05 CA-CTX-1         PIC X(2)  VALUE "01".
          05 CA-CTX-2         PIC X(8)  VALUE "MATRIZ".
          05 CA-CTX-3         PIC X(15) VALUE "OPERADOR".
          05 CA-CTX-4         PIC X(15) VALUE "TERMINAL-01".
          05 CA-LEVEL         PIC X     VALUE "1".
          05 FILLER           PIC X(12) VALUE "bytes 81-92".
          05 CA-FLAG-A        PIC X     VALUE "A".
          05 CA-NEW-SET       PIC X     VALUE "S".
          05 FILLER           PIC X(120) VALUE "bytes 95-214".
          05 CA-PARAM-FLAG    PIC X     VALUE "1".
          05 CA-PARAM-DATA    PIC X(199) VALUE "KS23A00012345".
       01 AREA-BEFORE         PIC X(415).
       01 CTX-WORD-1          USAGE BINARY-LONG VALUE 7.
       01 CTX-WORD-2          USAGE BINARY-LONG VALUE -2.
       01 I                   PIC 9(3).
       01 OFFSET-SHOWN        PIC 9(3).
       PROCEDURE DIVISION.
           MOVE COMMON-AREA TO AREA-BEFORE
           CALL "KSTP2210" USING COMMON-AREA CTX-WORD-1 CTX-WORD-2
           DISPLAY "WINHOST RETURN-CODE " RETURN-CODE
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > 415
              IF COMMON-AREA(I:1) NOT = AREA-BEFORE(I:1)
                 COMPUTE OFFSET-SHOWN = I - 1
                 DISPLAY "WINHOST changed " OFFSET-SHOWN " "
                         AREA-BEFORE(I:1) " " COMMON-AREA(I:1)
              END-IF
           END-PERFORM
           DISPLAY "WINHOST words " CTX-WORD-1 " " CTX-WORD-2
           MOVE 0 TO RETURN-CODE
           STOP RUN.
