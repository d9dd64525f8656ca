/*
 * Checks the editor fields at the front of the plug-in's saved state: width and height as 32-bit
 * integers and the scale as a float, followed by the parameter values. Saved reads these fields
 * back from SerializeState. StateWith builds a state with chosen fields and the current parameters
 * to feed to UnserializeState. The tests cover saving while open, after closing and from a fresh
 * instance; restoring with and without an editor; and restoring or saving from another thread.
 * While no editor is open, the remembered fields hold the values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
// Mirrors the first 12 bytes of the state, in order.
struct EditorFields
{
  int32_t w;
  int32_t h;
  float scale;
};

EditorFields Saved(const Tarvelo& plug)
{
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  EditorFields f{};
  // 260 bytes in all: 12 of editor fields and 248 of parameter values.
  EXPECT_EQ(chunk.Size(), 260);
  // Copied byte by byte, so the chunk data is read in native byte order, as Put wrote it, whatever
  // its alignment.
  std::memcpy(&f.w, chunk.GetData(), 4);
  std::memcpy(&f.h, chunk.GetData() + 4, 4);
  std::memcpy(&f.scale, chunk.GetData() + 8, 4);
  return f;
}

/** A state with the given editor fields and the plug-in's current parameter values. */
iplug::IByteChunk StateWith(const Tarvelo& plug, int32_t w, int32_t h, float scale)
{
  iplug::IByteChunk chunk;
  // Same order and widths that Saved reads; the current parameters follow, so a restore changes no
  // parameter value.
  chunk.Put(&w);
  chunk.Put(&h);
  chunk.Put(&scale);
  plug.SerializeParams(chunk);
  return chunk;
}
} // namespace

TEST(EditorState, OpenEditorSavesItsOwnSizeAndScale)
{
  OpenEditor editor;
  EditorFields f = Saved(*editor.plug);
  EXPECT_EQ(f.w, 997);
  EXPECT_EQ(f.h, 612);
  EXPECT_FLOAT_EQ(f.scale, 1.f);
  // A scale change made while the editor is open is saved at once.
  editor.ui().Resize(997, 612, 1.5f);
  f = Saved(*editor.plug);
  EXPECT_FLOAT_EQ(f.scale, 1.5f);
}

TEST(EditorState, ClosingRemembersAndTheNextOpeningApplies)
{
  OpenEditor editor;
  EditorFields f = Saved(*editor.plug);
  editor.ui().Resize(997, 612, 0.75f);
  // After closing, the state still carries the closed editor's size and scale, now kept in the
  // remembered fields.
  editor.plug->CloseWindow();
  f = Saved(*editor.plug);
  EXPECT_EQ(f.w, 997);
  EXPECT_EQ(f.h, 612);
  EXPECT_FLOAT_EQ(f.scale, 0.75f);
  EXPECT_FLOAT_EQ(editor.plug->rememberedScale, 0.75f);
  editor.plug->OpenWindow(nullptr);
  // Reopening applies the remembered scale and builds the full control list again.
  EXPECT_FLOAT_EQ(editor.ui().GetDrawScale(), 0.75f);
  EXPECT_EQ(editor.ui().NControls(), kNumListed);
}

TEST(EditorState, FreshInstanceSavesZeros)
{
  Tarvelo plug{iplug::InstanceInfo{}};
  const EditorFields f = Saved(plug);
  // No editor has ever been open, so every field is 0.
  EXPECT_EQ(f.w, 0);
  EXPECT_EQ(f.h, 0);
  EXPECT_EQ(f.scale, 0.f);
}

TEST(EditorState, RestoreWithTheEditorOpen)
{
  struct Case
  {
    const char* name;
    int32_t w, h;
    float scale;
    int expectW, expectH;
    float expectScale;
  };
  // Limits of 498–1994 for width and 306–1224 for height turn 4000 × 100 into 1994 × 306, and
  // scale 9 comes out as 2. A zero width or a zero scale leaves 997 × 612 at scale 1.
  const Case cases[] = {
    {"resized", 997, 612, 1.25f, 997, 612, 1.25f},
    {"brought within the limits", 4000, 100, 9.f, 1994, 306, 2.f},
    {"zero width keeps the size", 0, 612, 1.5f, 997, 612, 1.f},
    {"zero scale keeps the size", 997, 612, 0.f, 997, 612, 1.f},
  };
  for (const Case& c : cases)
  {
    OpenEditor editor;
    // Marker values: a restore with the editor open must resize the editor and leave these
    // untouched.
    editor.plug->rememberedWidth = 11;
    editor.plug->rememberedHeight = 22;
    editor.plug->rememberedScale = 0.6f;
    const iplug::IByteChunk state = StateWith(*editor.plug, c.w, c.h, c.scale);
    // The result is the read position after the state, all 260 bytes.
    EXPECT_EQ(editor.plug->UnserializeState(state, 0), 260) << c.name;
    EXPECT_EQ(editor.ui().Width(), c.expectW) << c.name;
    EXPECT_EQ(editor.ui().Height(), c.expectH) << c.name;
    EXPECT_FLOAT_EQ(editor.ui().GetDrawScale(), c.expectScale) << c.name;
    EXPECT_EQ(editor.plug->rememberedWidth, 11) << c.name;
    EXPECT_EQ(editor.plug->rememberedHeight, 22) << c.name;
    EXPECT_FLOAT_EQ(editor.plug->rememberedScale, 0.6f) << c.name;
  }
}

TEST(EditorState, RestoreWithoutEditorRemembersEvenZeros)
{
  Tarvelo plug{iplug::InstanceInfo{}};
  // Without an editor the fields are only remembered, and the next OpenWindow applies them.
  EXPECT_EQ(plug.UnserializeState(StateWith(plug, 1200, 700, 1.5f), 0), 260);
  EXPECT_EQ(plug.rememberedWidth, 1200);
  EXPECT_EQ(plug.rememberedHeight, 700);
  EXPECT_FLOAT_EQ(plug.rememberedScale, 1.5f);
  plug.OpenWindow(nullptr);
  EXPECT_EQ(plug.GetUI()->Width(), 1200);
  EXPECT_EQ(plug.GetUI()->Height(), 700);
  EXPECT_FLOAT_EQ(plug.GetUI()->GetDrawScale(), 1.5f);
  plug.CloseWindow();

  // Zeros are remembered too, and opening then falls back to 997 × 612 at scale 1.
  plug.UnserializeState(StateWith(plug, 0, 0, 0.f), 0);
  EXPECT_EQ(plug.rememberedWidth, 0);
  EXPECT_EQ(plug.rememberedScale, 0.f);
  plug.OpenWindow(nullptr);
  EXPECT_EQ(plug.GetUI()->Width(), 997);
  EXPECT_EQ(plug.GetUI()->Height(), 612);
  EXPECT_FLOAT_EQ(plug.GetUI()->GetDrawScale(), 1.f);
  plug.CloseWindow();
}

TEST(EditorState, ARestoreOnAnotherThreadResizesOnTheNextRedraw)
{
  OpenEditor editor;
  const iplug::IByteChunk state = StateWith(*editor.plug, 997, 612, 1.5f);
  // A restore from another thread only queues the resize; DrawIfDirty on the test thread applies
  // it.
  std::thread loader([&] { editor.plug->UnserializeState(state, 0); });
  loader.join();
  // Not yet: the window belongs to the user-interface thread.
  EXPECT_FLOAT_EQ(editor.ui().GetDrawScale(), 1.f);
  editor.ui().DrawIfDirty();
  EXPECT_FLOAT_EQ(editor.ui().GetDrawScale(), 1.5f);

  EditorFields f{};
  // Saving from another thread after the resize sees the new scale.
  std::thread saver([&] { f = Saved(*editor.plug); });
  saver.join();
  EXPECT_FLOAT_EQ(f.scale, 1.5f);
}
