#pragma once
#include <cstdint>
#include <filesystem>

// Writes a DXF drawing of the given number of entities to the path, as text or binary:
// the header, tables and objects of the sample 2007/Line.dxf with lines, arcs,
// lightweight polylines and points, in turn on a grid, added to its model space.
void writeGeneratedDxf(const std::filesystem::path& path, std::uint32_t entities, bool binary);
