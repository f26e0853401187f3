      * KSTP2239 for the tests: a query module that shows on standard
      * output what it received and what its WORKING-STORAGE held when
      * it started, so that a test can see that every launch meets it
      * freshly loaded and reads its area and context words as they were
      * passed.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. KSTP2239.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01 LAUNCHES        PIC 9(2) VALUE ZERO.
       01 STORAGE-STATE   PIC X(5) VALUE "FRESH".
       LINKAGE SECTION.
       01 CHILD-AREA      PIC X(415).
       01 CTX-WORD-1      USAGE BINARY-LONG.
       01 CTX-WORD-2      USAGE BINARY-LONG.
       PROCEDURE DIVISION USING CHILD-AREA CTX-WORD-1 CTX-WORD-2.
           ADD 1 TO LAUNCHES
           DISPLAY "KSTP2239 launch " LAUNCHES " " STORAGE-STATE
                   " words " CTX-WORD-1 " " CTX-WORD-2
           DISPLAY "KSTP2239 area [" CHILD-AREA "]"
           MOVE "USED" TO STORAGE-STATE
           GOBACK.
