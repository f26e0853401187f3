      * KSTP2235, "Geral do Cliente do Numero de Serie", written in
      * COBOL: a query module that can take the place of the one built
      * from C++. The window launches it with a copy of its caller's
      * common area whose parameters carry the customer of the serial
      * number (layout B), and the two context words; it answers with
      * the application's message box UTPOPUP.
      *
      * Build it against the installed package with CMake (see
      * CMakeLists.txt here), or with cobc alone:
      *
      *   cobc -m -I <prefix>/include/modcall/cobol \
      *        -o ~/cobol-tree/PGMS/KST/KSTP2235.so KSTP2235.cob
      *
      * and put the tree in front of the installed one (UTPOPUP is found
      * by libcob in COB_LIBRARY_PATH):
      *
      *   APP_MODULE_ROOT=~/cobol-tree:<prefix>/lib/modcall \
      *   COB_LIBRARY_PATH=<prefix>/lib/modcall/PGMS <prefix>/bin/consulta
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
      * CHILD-AREA, the caller's COMMON-AREA as the window builds it
      * for this module, with layout B in CA-PARAMS.
       COPY "CHILD-AREA.cpy".
       COPY "LAYOUT-B.cpy".
      * 32-bit words in the processor's order: BINARY-LONG, not COMP,
      * which GnuCOBOL keeps big-endian.
       01 CTX-WORD-1          USAGE BINARY-LONG.
       01 CTX-WORD-2          USAGE BINARY-LONG.
       PROCEDURE DIVISION USING CHILD-AREA CTX-WORD-1 CTX-WORD-2.
           EVALUATE LB-SN-DETAIL-8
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
           STRING "Cliente " LB-SN-DETAIL-9 ": "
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
