      * A COBOL main program that calls the option catalogue LSTP0870 as
      * the application's COBOL programs would, through libcob's CALL
      * (COB_LIBRARY_PATH names the folder of LSTP0870.so), and checks
      * every one of its 14 parameters after each call: the outputs, and
      * the parameters that the catalogue must leave as they were. Ends
      * with status 0 and "every check passed", or with status 1 and one
      * line for every check that failed.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. CATHOST.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01 CAT-FUNCTION-CODE   PIC X.
       01 CAT-OPTION-NO       PIC 9(2).
       01 CAT-CALLER-ID       PIC X(8).
       01 CAT-OPTION-TEXT     PIC X(55).
       01 CAT-PROGRAM         PIC X(8).
       01 CAT-LEVEL           PIC 9.
       01 CAT-COUNT           PIC 9(2).
       01 CAT-LIST.
          05 CAT-LINE OCCURS 99.
             10 CAT-LINE-TEXT PIC X(55).
             10 CAT-LINE-END  PIC X.
       01 CAT-STATUS          PIC 9(5).
       01 CA-CTX-1            PIC X(2).
       01 CA-CTX-2            PIC X(8).
       01 CA-CTX-3            PIC X(15).
       01 CTX-WORD-1          USAGE BINARY-LONG.
       01 CTX-WORD-2          USAGE BINARY-LONG.
      * The nine descriptions in Windows-1252, as the catalogue holds
      * them.
       01 DESCRIPTIONS.
          05 FILLER PIC X(55) VALUE "Arquivos Externos Associados ao N"
             & X"FA" & "mero de S" & X"E9" & "rie".
          05 FILLER PIC X(55) VALUE "Chamadas por N" & X"FA"
             & "mero de S" & X"E9" & "rie".
          05 FILLER PIC X(55) VALUE "Dados Gerais do N" & X"FA"
             & "mero de S" & X"E9" & "rie".
          05 FILLER PIC X(55) VALUE "Garantia Extendida do N" & X"FA"
             & "mero de S" & X"E9" & "rie".
          05 FILLER PIC X(55) VALUE "Geral do Cliente do N" & X"FA"
             & "mero de S" & X"E9" & "rie".
          05 FILLER PIC X(55) VALUE "Observa" & X"E7E3" & "o do N"
             & X"FA" & "mero de S" & X"E9" & "rie do Produto".
          05 FILLER PIC X(55) VALUE "Rastreabilidade do N" & X"FA"
             & "mero de S" & X"E9" & "rie Explodido".
          05 FILLER PIC X(55) VALUE "Rastreabilidade do N" & X"FA"
             & "mero de S" & X"E9" & "rie Implodido".
          05 FILLER PIC X(55) VALUE "Status do N" & X"FA"
             & "mero de S" & X"E9" & "rie".
       01 FILLER REDEFINES DESCRIPTIONS.
          05 DESCRIPTION      PIC X(55) OCCURS 9.
      * What the caller put into the parameters before a call.
       01 GIVEN-OPTION-NO     PIC 9(2) VALUE 77.
       01 GIVEN-TEXT          PIC X(55).
       01 GIVEN-PROGRAM       PIC X(8) VALUE "PROGRAMA".
       01 GIVEN-LEVEL         PIC 9 VALUE 3.
       01 GIVEN-COUNT         PIC 9(2) VALUE 42.
       01 FAILURES            PIC 9(3) VALUE ZERO.
       01 WHICH-CALL                PIC X(40).
       01 N                   PIC 9(3).
       01 FIND-CODE           PIC X.
       01 WANT-NO             PIC 9(2).
       01 WANT-PROGRAM        PIC X(8).
       PROCEDURE DIVISION.
      * The first call after a load hands out the list whatever the
      * code, and does not search.
           MOVE "first call, C" TO WHICH-CALL
           PERFORM GIVE-EVERY-PARAMETER
           MOVE "C" TO CAT-FUNCTION-CODE
           MOVE DESCRIPTION(9) TO CAT-OPTION-TEXT
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST-HANDED-OUT
           PERFORM EXPECT-OPTION-NO-UNTOUCHED

      * Find: "C" and "D" are one function.
           MOVE "find, C" TO WHICH-CALL
           MOVE "C" TO FIND-CODE
           MOVE 9 TO WANT-NO
           MOVE "KSTP2239" TO WANT-PROGRAM
           PERFORM EXPECT-FOUND

           MOVE "find, D" TO WHICH-CALL
           MOVE "D" TO FIND-CODE
           MOVE 3 TO WANT-NO
           MOVE "KSTP2233" TO WANT-PROGRAM
           PERFORM EXPECT-FOUND

      * Nothing found, and a function code in lower case: nothing
      * changes.
           MOVE "find, no such description" TO WHICH-CALL
           PERFORM GIVE-EVERY-PARAMETER
           MOVE "C" TO CAT-FUNCTION-CODE
           MOVE FUNCTION LOWER-CASE(DESCRIPTION(3)) TO CAT-OPTION-TEXT
           MOVE CAT-OPTION-TEXT TO GIVEN-TEXT
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST-UNTOUCHED
           PERFORM EXPECT-OPTION-UNTOUCHED

           MOVE "function code c" TO WHICH-CALL
           PERFORM GIVE-EVERY-PARAMETER
           MOVE "c" TO CAT-FUNCTION-CODE
           MOVE DESCRIPTION(3) TO CAT-OPTION-TEXT
           MOVE CAT-OPTION-TEXT TO GIVEN-TEXT
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST-UNTOUCHED
           PERFORM EXPECT-OPTION-UNTOUCHED

      * Rebuild: the list and the count only.
           MOVE "rebuild, R" TO WHICH-CALL
           PERFORM GIVE-EVERY-PARAMETER
           MOVE "R" TO CAT-FUNCTION-CODE
           MOVE CAT-OPTION-TEXT TO GIVEN-TEXT
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST
           PERFORM EXPECT-OPTION-UNTOUCHED

      * List: as the first call, without a search.
           MOVE "list, space" TO WHICH-CALL
           PERFORM GIVE-EVERY-PARAMETER
           MOVE " " TO CAT-FUNCTION-CODE
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST-HANDED-OUT
           PERFORM EXPECT-OPTION-NO-UNTOUCHED

           IF FAILURES = ZERO
              DISPLAY "LSTP0870: every check passed"
              MOVE 0 TO RETURN-CODE
           ELSE
              DISPLAY "LSTP0870: " FAILURES " checks failed"
              MOVE 1 TO RETURN-CODE
           END-IF
           STOP RUN.

      * Every parameter holds something the catalogue would not write.
       GIVE-EVERY-PARAMETER.
           MOVE GIVEN-OPTION-NO TO CAT-OPTION-NO
           MOVE "CATHOST" TO CAT-CALLER-ID
           MOVE ALL "?" TO CAT-OPTION-TEXT
           MOVE GIVEN-PROGRAM TO CAT-PROGRAM
           MOVE GIVEN-LEVEL TO CAT-LEVEL
           MOVE GIVEN-COUNT TO CAT-COUNT
           MOVE ALL "#" TO CAT-LIST
           MOVE 12345 TO CAT-STATUS
           MOVE "01" TO CA-CTX-1
           MOVE "MATRIZ" TO CA-CTX-2
           MOVE "OPERADOR" TO CA-CTX-3
           MOVE 1 TO CTX-WORD-1
           MOVE -2 TO CTX-WORD-2.

       CALL-CATALOGUE.
           MOVE 99 TO RETURN-CODE
           CALL "LSTP0870" USING CAT-FUNCTION-CODE CAT-OPTION-NO
                CAT-CALLER-ID CAT-OPTION-TEXT CAT-PROGRAM CAT-LEVEL
                CAT-COUNT CAT-LIST CAT-STATUS CA-CTX-1 CA-CTX-2 CA-CTX-3
                CTX-WORD-1 CTX-WORD-2
           IF RETURN-CODE NOT = 0
              DISPLAY "FAIL " WHICH-CALL ": RETURN-CODE " RETURN-CODE
              ADD 1 TO FAILURES
           END-IF
      * The parameters that the catalogue never reads nor writes.
           IF CAT-CALLER-ID NOT = "CATHOST" OR CAT-STATUS NOT = 12345
              OR CA-CTX-1 NOT = "01" OR CA-CTX-2 NOT = "MATRIZ"
              OR CA-CTX-3 NOT = "OPERADOR"
              OR CTX-WORD-1 NOT = 1 OR CTX-WORD-2 NOT = -2
              DISPLAY "FAIL " WHICH-CALL
                      ": a parameter of no use was written"
              ADD 1 TO FAILURES
           END-IF.

      * Lines 1 to 9 the descriptions, each ended by a line feed; lines
      * 10 to 99 spaces, their last byte a space too.
      * FIND-CODE with option WANT-NO's description finds that option,
      * its program WANT-PROGRAM and level 9, and leaves the list alone.
       EXPECT-FOUND.
           PERFORM GIVE-EVERY-PARAMETER
           MOVE FIND-CODE TO CAT-FUNCTION-CODE
           MOVE DESCRIPTION(WANT-NO) TO CAT-OPTION-TEXT
           MOVE CAT-OPTION-TEXT TO GIVEN-TEXT
           PERFORM CALL-CATALOGUE
           PERFORM EXPECT-LIST-UNTOUCHED
           IF CAT-OPTION-NO NOT = WANT-NO
              OR CAT-PROGRAM NOT = WANT-PROGRAM OR CAT-LEVEL NOT = 9
              DISPLAY "FAIL " WHICH-CALL ": found " CAT-OPTION-NO " "
                      CAT-PROGRAM " " CAT-LEVEL
              ADD 1 TO FAILURES
           END-IF.

       EXPECT-LIST.
           IF CAT-COUNT NOT = 9
              DISPLAY "FAIL " WHICH-CALL ": count " CAT-COUNT
              ADD 1 TO FAILURES
           END-IF
           PERFORM VARYING N FROM 1 BY 1 UNTIL N > 99
              IF N <= 9
                 IF CAT-LINE-TEXT(N) NOT = DESCRIPTION(N)
                    OR CAT-LINE-END(N) NOT = X"0A"
                    DISPLAY "FAIL " WHICH-CALL ": list line " N
                    ADD 1 TO FAILURES
                 END-IF
              ELSE
                 IF CAT-LINE(N) NOT = SPACES
                    DISPLAY "FAIL " WHICH-CALL ": list line " N
                    ADD 1 TO FAILURES
                 END-IF
              END-IF
           END-PERFORM.

      * The list, the count, a blank description and the first option.
       EXPECT-LIST-HANDED-OUT.
           PERFORM EXPECT-LIST
           IF CAT-OPTION-TEXT NOT = SPACES
              OR CAT-PROGRAM NOT = "KSTP2231"
              OR CAT-LEVEL NOT = 9
              DISPLAY "FAIL " WHICH-CALL ": option " CAT-PROGRAM " "
                      CAT-LEVEL " [" CAT-OPTION-TEXT "]"
              ADD 1 TO FAILURES
           END-IF.

       EXPECT-LIST-UNTOUCHED.
           IF CAT-LIST NOT = ALL "#"
              OR CAT-COUNT NOT = GIVEN-COUNT
              OR CAT-OPTION-TEXT NOT = GIVEN-TEXT
              DISPLAY "FAIL " WHICH-CALL
                      ": list, count or description written"
              ADD 1 TO FAILURES
           END-IF.

       EXPECT-OPTION-NO-UNTOUCHED.
           IF CAT-OPTION-NO NOT = GIVEN-OPTION-NO
              DISPLAY "FAIL " WHICH-CALL ": option number "
                      CAT-OPTION-NO
              ADD 1 TO FAILURES
           END-IF.

       EXPECT-OPTION-UNTOUCHED.
           PERFORM EXPECT-OPTION-NO-UNTOUCHED
           IF CAT-PROGRAM NOT = GIVEN-PROGRAM
              OR CAT-LEVEL NOT = GIVEN-LEVEL
              OR CAT-OPTION-TEXT NOT = GIVEN-TEXT
              DISPLAY "FAIL " WHICH-CALL ": option written "
                      CAT-PROGRAM " "
                      CAT-LEVEL
              ADD 1 TO FAILURES
           END-IF.
