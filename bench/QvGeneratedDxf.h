#pragma once
#include <cstdint>
#include <filesystem>

// What the generated entities are: lines, arcs, closed lightweight polylines and points on
// layer 0; or, in a sixth each, lines, arcs, circles, lightweight polylines with a bulge,
// one-line texts of the standard style and references to a block of two entities, spread
// over 20 layers, as real drawings mix them.
enum class GeneratedKind
{
  Plain,
  Mixed,
};

// Writes a DXF drawing of the given number of entities to the path, as text or binary:
// the header, tables and objects of the sample 2007/Line.dxf with the entities of the kind,
// in turn on a grid, added to its model space (and the mixed kind's layers and block to its
// tables and blocks).
void writeGeneratedDxf(const std::filesystem::path& path, std::uint32_t entities, bool binary,
                       GeneratedKind kind = GeneratedKind::Plain);
