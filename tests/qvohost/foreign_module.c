/* A shared object that is not a function module: no entry point, no image
   block, one unrelated routine. */
int foreign_answer(void) { return 42; }
