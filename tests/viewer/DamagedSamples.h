#pragma once
#include "DwgFileTestSupport.h"
#include "TempFolder.h"

#include <string>
#include <string_view>
#include <vector>

// A copy of the sample cut to the share of its bytes, written into the folder; its path.
inline std::string cutSampleCopy(const TempFolder& folder, const char* sample, int percent)
{
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile(sample));
  bytes.resize(bytes.size() * std::size_t(percent) / 100);
  return folder.write(std::string("cut-") + sample,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
