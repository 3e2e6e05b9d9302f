#include "QvBenchToolkit.h"
#include "QvGeneratedDxf.h"

#include <cstdio>
#include <cstdlib>

// "qvbench_writedxf PATH ENTITIES" writes the generated text DXF drawing of that many
// entities to PATH, for timings of whole programs on it (bench/window-time.sh).
int main(int argc, char** argv)
{
  const BenchDatabaseToolkit toolkit(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH ENTITIES\n", argv[0]);
    return 2;
  }
  writeGeneratedDxf(argv[1], std::uint32_t(std::strtoul(argv[2], nullptr, 10)), false);
  return 0;
}
