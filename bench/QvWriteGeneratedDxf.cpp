#include "QvBenchToolkit.h"
#include "QvGeneratedDxf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// "qvbench_writedxf [-k plain|mixed] PATH ENTITIES" writes the generated text DXF drawing of
// that many entities of the kind to PATH, for timings of whole programs on it
// (bench/window-time.sh).
int main(int argc, char** argv)
{
  const BenchDatabaseToolkit toolkit(&argc, argv);
  GeneratedKind kind = GeneratedKind::Plain;
  int first = 1;
  if (argc == 5 && std::strcmp(argv[1], "-k") == 0) {
    first = 3;
    if (std::strcmp(argv[2], "mixed") == 0)
      kind = GeneratedKind::Mixed;
    else if (std::strcmp(argv[2], "plain") != 0)
      first = argc;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [-k plain|mixed] PATH ENTITIES\n", argv[0]);
    return 2;
  }
  writeGeneratedDxf(argv[first], std::uint32_t(std::strtoul(argv[first + 1], nullptr, 10)), false, kind);
  return 0;
}
