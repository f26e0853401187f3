      * RLSK0417 for the tests: a lock release that gives back a return
      * code wider than 16 bits, 65836, of which the front-end keeps the
      * low 16 bits, 300, and hands them back to its own caller.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. RLSK0417.
       DATA DIVISION.
       LINKAGE SECTION.
       01 RELEASE-FUNCTION    PIC X.
       01 CA-CTX-4            PIC X(15).
       01 OWN-ID              PIC X(8).
       01 RELEASE-ARG-1       PIC X(8).
       01 RELEASE-ARG-2       PIC X(80).
       01 CA-CTX-3            PIC X(15).
       01 CTX-WORD-1          USAGE BINARY-LONG.
       01 CTX-WORD-2          USAGE BINARY-LONG.
       PROCEDURE DIVISION USING RELEASE-FUNCTION CA-CTX-4 OWN-ID
                RELEASE-ARG-1 RELEASE-ARG-2 CA-CTX-3
                CTX-WORD-1 CTX-WORD-2.
           MOVE 65836 TO RETURN-CODE
           GOBACK.
