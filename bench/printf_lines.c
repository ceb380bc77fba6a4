/* The plain C baseline of the streaming comparison: reads one number per line
   from standard input and prints it with printf("%10.2f\n"). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  char* line = NULL;
  size_t cap = 0;
  while (getline(&line, &cap, stdin) > 0) printf("%10.2f\n", strtod(line, NULL));
  free(line);
  return 0;
}
