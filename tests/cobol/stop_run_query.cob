      * KSTP2239 for the tests: a query module that ends with STOP RUN
      * instead of GOBACK, which ends the whole process.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. KSTP2239.
       DATA DIVISION.
       LINKAGE SECTION.
       01 CHILD-AREA      PIC X(415).
       01 CTX-WORD-1      USAGE BINARY-LONG.
       01 CTX-WORD-2      USAGE BINARY-LONG.
       PROCEDURE DIVISION USING CHILD-AREA CTX-WORD-1 CTX-WORD-2.
           STOP RUN.
