      * KSTP2235, "Geral do Cliente do Numero de Serie", written in
      * COBOL: a query module that can take the place of the one built
      * from C++. The window launches it with a copy of its caller's
      * common area whose parameters carry the customer of the serial
      * number (layout B), and the two context words; it answers with
      * the application's message box UTPOPUP.
      *
      * Build it and put it in a tree of your own, searched in front of
      * the built one (UTPOPUP is found by libcob in COB_LIBRARY_PATH):
      *
      *   mkdir -p ~/cobol-tree/PGMS/KST
      *   cobc -m -o ~/cobol-tree/PGMS/KST/KSTP2235.so \
      *        examples/KSTP2235.cob
      *   APP_MODULE_ROOT=~/cobol-tree:build/modules \
      *   COB_LIBRARY_PATH=build/modules/PGMS build/consulta
      *
      * The source is plain ASCII; the texts it shows are Windows-1252,
      * as every field is, so its accented letters are written in hex.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. KSTP2235.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01 MSG-TEXT            PIC X(62) VALUE SPACES.
       01 CUSTOMER-KIND-TEXT  PIC X(20).
       LINKAGE SECTION.
      * COMMON-AREA as the window builds it for this module: layout B in
      * CA-PARAMS. Offsets from 0 are given on the right.
       01 CHILD-AREA.
          05 CA-PROGRAM-PATH  PIC X(40).
          05 CA-CTX-1         PIC X(2).
          05 CA-CTX-2         PIC X(8).
          05 CA-CTX-3         PIC X(15).
          05 CA-CTX-4         PIC X(15).
          05 CA-LEVEL         PIC X.
          05 FILLER           PIC X(12).
          05 CA-FLAG-A        PIC X.
          05 CA-NEW-SET       PIC X.
          05 FILLER           PIC X(120).
          05 CA-PARAM-FLAG    PIC X.
      *                                                            215
          05 CUSTOMER-KIND    PIC X.
      *                                        SN-DETAIL-8, F J or R 216
          05 CUSTOMER-CODE    PIC 9(5).
      *                                               SN-DETAIL-9, 217
          05 FILLER           PIC X(193).
      * 32-bit words in the processor's order: BINARY-LONG, not COMP,
      * which GnuCOBOL keeps big-endian.
       01 CTX-WORD-1          USAGE BINARY-LONG.
       01 CTX-WORD-2          USAGE BINARY-LONG.
       PROCEDURE DIVISION USING CHILD-AREA CTX-WORD-1 CTX-WORD-2.
           EVALUATE CUSTOMER-KIND
              WHEN "F"
                 MOVE "pessoa f" & X"ED" & "sica" TO CUSTOMER-KIND-TEXT
              WHEN "J"
                 MOVE "pessoa jur" & X"ED" & "dica"
                   TO CUSTOMER-KIND-TEXT
              WHEN "R"
                 MOVE "revenda" TO CUSTOMER-KIND-TEXT
              WHEN OTHER
                 MOVE "tipo desconhecido" TO CUSTOMER-KIND-TEXT
           END-EVALUATE
           STRING "Cliente " CUSTOMER-CODE ": "
                  CUSTOMER-KIND-TEXT DELIMITED BY "  "
                  INTO MSG-TEXT
           END-STRING
           CALL "UTPOPUP" USING MSG-TEXT
              ON EXCEPTION
                 DISPLAY "KSTP2235: no UTPOPUP in COB_LIBRARY_PATH"
                    UPON SYSERR
           END-CALL
      * The window does not look at what a query module gives back.
           MOVE 0 TO RETURN-CODE
           GOBACK.
