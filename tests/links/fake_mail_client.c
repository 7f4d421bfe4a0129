/* A fake e-mail client: appends its argument vector to the file that
   LXTEST_CLIENT_OUT names, as one record per run: each argument followed by
   a null byte, and a line feed after the last. One write, so records of
   runs at the same time do not mix. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* out = getenv("LXTEST_CLIENT_OUT");
  if (!out) return 2;
  size_t size = 1;
  for (int i = 0; i < argc; ++i) size += strlen(argv[i]) + 1;
  char* record = malloc(size);
  if (!record) return 1;
  size_t n = 0;
  for (int i = 0; i < argc; ++i) {
    size_t len = strlen(argv[i]);
    memcpy(record + n, argv[i], len + 1);
    n += len + 1;
  }
  record[n++] = '\n';
  int fd = open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  ssize_t w = write(fd, record, n);
  close(fd);
  free(record);
  return w == (ssize_t)n ? 0 : 1;
}
