// The layers of the README's table: a source file includes only headers of its own layer
// and of the layers below it.
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer
{
  std::string name;
  std::vector<std::string> folders;
};

// The rows of the table under "## Layers", bottom up: the first cell names the layer, the
// folders are the backquoted cells' entries that end in '/'.
std::vector<Layer> readLayers(const fs::path& readme)
{
  std::ifstream in(readme);
  std::vector<Layer> layers;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    if (line.starts_with("## ")) {
      inSection = line == "## Layers";
      continue;
    }
    if (!inSection || !line.starts_with("| ") || line.starts_with("| layer") ||
        line.starts_with("|---"))
      continue;
    Layer layer;
    std::istringstream cells(line.substr(2));
    std::getline(cells, layer.name, '|');
    std::string cell;
    while (std::getline(cells, cell, '|'))
      for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
        const std::size_t end = cell.find('`', at + 1);
        const std::string token = cell.substr(at + 1, end - at - 1);
        if (token.ends_with('/'))
          layer.folders.push_back(token);
        at = end + 1;
      }
    layers.push_back(layer);
  }
  return layers;
}

// The layer whose folder is the longest prefix of the path; -1 for none.
int layerOf(const std::vector<Layer>& layers, const std::string& path)
{
  int found = -1;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (const std::string& folder : layers[i].folders)
      if (path.starts_with(folder) && folder.size() > longest) {
        found = int(i);
        longest = folder.size();
      }
  return found;
}

// Every include of the tree's sources that the layers do not allow, as "file -> header",
// and every source outside the layers' folders.
std::vector<std::string> layerViolations(const fs::path& root)
{
  const std::vector<Layer> layers = readLayers(root / "README.md");
  std::vector<std::string> violations;
  if (layers.empty())
    return {"README.md has no layer table"};
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string topName = top.path().filename().string();
    if (!top.is_directory() || topName.starts_with('.') || topName == "tests" || topName == "bench" || topName == "build")
      continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
        continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const int layer = layerOf(layers, file);
      if (layer < 0) {
        violations.push_back(file + " lies in no layer");
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        if (!line.starts_with("#include \""))
          continue;
        const std::string header = line.substr(10, line.find('"', 10) - 10);
        if (header.find('/') == std::string::npos)
          continue;
        if (layerOf(layers, header) > layer || layerOf(layers, header) < 0)
          violations.push_back(file + " -> " + header);
      }
    }
  }
  std::sort(violations.begin(), violations.end());
  return violations;
}

TEST(LayerIncludesTest, TheTreeIncludesOnlyDownward)
{
  const fs::path root(sourceFolder());
  const std::vector<Layer> layers = readLayers(root / "README.md");
  ASSERT_GE(layers.size(), 7u);
  EXPECT_EQ(layers.front().folders, std::vector<std::string>{"platform/"});
  EXPECT_EQ(layers.back().folders, std::vector<std::string>{"viewer/"});
  EXPECT_EQ(layerViolations(root), std::vector<std::string>{});
}

TEST(LayerIncludesTest, APlantedUpwardIncludeAndAStrayFolderAreFound)
{
  TempFolder tree;
  fs::copy_file(fs::path(sourceFolder()) / "README.md", fs::path(tree.path()) / "README.md");
  tree.write("geometry/Down.cpp", "#include \"runtime/QvError.h\"\n#include <vector>\n");
  tree.write("database/core/Same.cpp", "#include \"entities/QvDbCurve.h\"\n");
  tree.write("runtime/Up.cpp", "#include \"runtime/QvError.h\"\n#include \"database/core/QvDbObject.h\"\n");
  tree.write("database/ids/Up.h", "#include \"database/core/QvDbObject.h\"\n");
  tree.write("stray/Loose.h", "\n");
  EXPECT_EQ(layerViolations(fs::path(tree.path())),
            (std::vector<std::string>{"database/ids/Up.h -> database/core/QvDbObject.h",
                                      "runtime/Up.cpp -> database/core/QvDbObject.h",
                                      "stray/Loose.h lies in no layer"}));
}

}
