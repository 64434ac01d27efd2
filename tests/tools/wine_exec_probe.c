/* wine_exec_probe CODE MS REPEAT TEXT...: a Windows program whose output is
 * known in advance, for the checks of tools/wine-exec. Writes each TEXT
 * REPEAT times as a line on stdout and as "err:TEXT" on stderr (text mode:
 * CR LF), flushes both, waits MS milliseconds and exits with CODE. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 4) {
    fputs("usage: wine_exec_probe CODE MS REPEAT TEXT...\n", stderr);
    return 2;
  }
  const int repeat = atoi(argv[3]);
  for (int i = 4; i < argc; ++i) {
    for (int n = 0; n < repeat; ++n) {
      printf("%s\n", argv[i]);
      fprintf(stderr, "err:%s\n", argv[i]);
    }
  }
  fflush(stdout);
  fflush(stderr);
  Sleep((DWORD)atoi(argv[2]));
  return atoi(argv[1]);
}
