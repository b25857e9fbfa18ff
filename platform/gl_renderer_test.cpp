/*
 * Checks the WebGL policy with tables of settings and renderer names, each row holding the
 * expected answer. Most functions are called directly; ChooseWebGL gets a fake probe that is given
 * the renderer and records the waits it was asked for, so no GL driver is needed. The strings
 * below are shared by the tables and cover software rasterisers, GPUs and a virtual GPU.
 */
#include "platform/gl_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/fake_gl_renderer.h"

namespace gamebox::platform {
namespace {

using std::chrono::milliseconds;

// Renderer strings as the GL drivers give them.
constexpr char kLlvmpipe[] = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr char kSoftpipe[] = "softpipe";
constexpr char kSwrast[] = "Mesa DRI Software Rasterizer";
constexpr char kSwiftShader[] = "Google SwiftShader";
constexpr char kGdi[] = "GDI Generic";
constexpr char kIntel[] = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
// Holds "LLVM 15.0.6" just as the llvmpipe string does, so matching on "llvm" alone would wrongly
// make this GPU a software renderer.
constexpr char kAmd[] = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)";
constexpr char kNvidia[] = "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2";
// Names none of the listed rasterisers, so it counts as hardware and keeps WebGL under auto.
constexpr char kVirgl[] = "virgl (Intel(R) UHD Graphics 620)";

TEST(WebGLPolicyTest, RendererAndSettingDecideWhetherWebGLIsOffered) {
  struct Case {
    // Nothing stands for a probe without an answer, and an empty string for an answer without a
    // name; under auto both keep WebGL.
    std::optional<std::string> renderer;
    GameWebGL setting;
    bool offered;
  } cases[] = {
      // auto: software GL offers no WebGL, a GPU keeps it, an unknown renderer keeps it.
      {kLlvmpipe, GameWebGL::kAuto, false},
      {kSoftpipe, GameWebGL::kAuto, false},
      {kSwrast, GameWebGL::kAuto, false},
      {kSwiftShader, GameWebGL::kAuto, false},
      {kGdi, GameWebGL::kAuto, false},
      {kIntel, GameWebGL::kAuto, true},
      {kAmd, GameWebGL::kAuto, true},
      {kNvidia, GameWebGL::kAuto, true},
      {kVirgl, GameWebGL::kAuto, true},
      {std::nullopt, GameWebGL::kAuto, true},
      {"", GameWebGL::kAuto, true},
      // on: always offered.
      {kLlvmpipe, GameWebGL::kOn, true},
      {kIntel, GameWebGL::kOn, true},
      {std::nullopt, GameWebGL::kOn, true},
      // off: never offered.
      {kLlvmpipe, GameWebGL::kOff, false},
      {kNvidia, GameWebGL::kOff, false},
      {std::nullopt, GameWebGL::kOff, false},
  };
  for (const Case& c : cases) {
    memory::FakeGlRendererProbe probe;
    probe.renderer = c.renderer;
    const WebGLChoice choice = ChooseWebGL(c.setting, probe, milliseconds(300));
    EXPECT_EQ(choice.offered, c.offered) << c.renderer.value_or("(unknown)") << " setting "
                                         << static_cast<int>(c.setting);
    // The renderer must come back unchanged even under on and off, where it has no say in the
    // choice, because the diagnostic line still reports it.
    EXPECT_EQ(choice.renderer, c.renderer);
    EXPECT_EQ(OfferWebGL(c.setting, c.renderer), c.offered);
  }
}

// A forced setting must not hold up the caller for an answer that cannot change the outcome, so
// the 300 ms passed in may reach the probe only under auto.
TEST(WebGLPolicyTest, OnlyAutoWaitsForTheProbe) {
  struct Case {
    GameWebGL setting;
    milliseconds wait;
  } cases[] = {
      {GameWebGL::kAuto, milliseconds(300)}, {GameWebGL::kOn, milliseconds(0)}, {GameWebGL::kOff, milliseconds(0)}};
  for (const Case& c : cases) {
    memory::FakeGlRendererProbe probe;
    probe.renderer = kLlvmpipe;
    ChooseWebGL(c.setting, probe, milliseconds(300));
    // Exactly one question for each choice, on and off included. Fatal on failure, since the next
    // line reads the first element.
    ASSERT_EQ(probe.waits.size(), 1u);
    EXPECT_EQ(probe.waits[0], c.wait) << static_cast<int>(c.setting);
  }
}

// Covers names in upper case, in the middle of a longer string and inside brackets, besides
// hardware names and an empty string that must not match.
TEST(WebGLPolicyTest, SoftwareRenderersAreRecognisedInAnyCase) {
  struct Case {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"LLVMPIPE", true},
      {"Gallium 0.4 on softpipe", true},
      {"Software Rasterizer", true},
      {"swrast", true},
      {"Microsoft Basic Render Driver", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
      {"Mesa Intel(R) Xe Graphics (TGL GT2)", false},
      {"Apple M1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// " On\r" shows that blanks and a carriage return left at a line's end are dropped, and "onn" that
// the whole word must match, not just its start.
TEST(WebGLPolicyTest, SettingValuesParseAndUnknownOnesCountAsAuto) {
  struct Case {
    const char* value;
    GameWebGL setting;
    bool unknown;
  } cases[] = {
      {"", GameWebGL::kAuto, false},   {"auto", GameWebGL::kAuto, false}, {"AUTO", GameWebGL::kAuto, false},
      {"on", GameWebGL::kOn, false},   {" On\r", GameWebGL::kOn, false},  {"off", GameWebGL::kOff, false},
      {"OFF", GameWebGL::kOff, false}, {"yes", GameWebGL::kAuto, true},   {"1", GameWebGL::kAuto, true},
      {"onn", GameWebGL::kAuto, true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the row fails if the parser leaves the flag
    // untouched.
    bool unknown = !c.unknown;
    EXPECT_EQ(ParseGameWebGL(c.value, &unknown), c.setting) << c.value;
    EXPECT_EQ(unknown, c.unknown) << c.value;
  }
}

TEST(WebGLPolicyTest, APageThatCannotDoWithoutWebGLTurnsItOnOnlyWhereTheSoftwareGLPolicyTookItAway) {
  struct Case {
    GameWebGL setting;
    std::optional<std::string> renderer;
    bool reloaded_before;
    // The two expectations differ only in the row that has reloaded before: watching depends on
    // setting and renderer alone, turning on also on the view's past.
    bool watches;
    bool turns_on;
  } cases[] = {
      // auto on a software rasteriser: the view watches, and the first report turns WebGL on.
      {GameWebGL::kAuto, kLlvmpipe, false, true, true},
      {GameWebGL::kAuto, kSwrast, false, true, true},
      {GameWebGL::kAuto, kSwiftShader, false, true, true},
      // ... once per view: a second report after the reload changes nothing.
      {GameWebGL::kAuto, kLlvmpipe, true, true, false},
      // auto with a GPU, or an unknown renderer: WebGL is offered already, nothing to watch.
      {GameWebGL::kAuto, kIntel, false, false, false},
      {GameWebGL::kAuto, kNvidia, false, false, false},
      {GameWebGL::kAuto, std::nullopt, false, false, false},
      // on: offered anyway; off: the operator's word stands, whatever the page needs.
      {GameWebGL::kOn, kLlvmpipe, false, false, false},
      {GameWebGL::kOff, kLlvmpipe, false, false, false},
      {GameWebGL::kOff, kIntel, false, false, false},
      {GameWebGL::kOff, std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    // Names the row when a check fails; the setting shows as its number, 0 for auto, 1 for on and
    // 2 for off.
    const std::string what = c.renderer.value_or("(unknown)") + " setting " +
                             std::to_string(static_cast<int>(c.setting)) +
                             (c.reloaded_before ? " reloaded before" : "");
    EXPECT_EQ(WatchForWebGLNeed(c.setting, c.renderer), c.watches) << what;
    EXPECT_EQ(TurnOnWebGLForPage(c.setting, c.renderer, c.reloaded_before), c.turns_on) << what;
    // A view that watches is one that offers no WebGL.
    if (c.watches) {
      // Holds in one direction only: with the setting off a view offers no WebGL and yet does not
      // watch.
      EXPECT_FALSE(OfferWebGL(c.setting, c.renderer)) << what;
    }
  }
}

// The choices are written by hand, since the line prints the offer it is given and works out only
// the software or hardware word from the renderer. The whole text is compared, so a change of
// wording or punctuation fails here.
TEST(WebGLPolicyTest, TheDiagnosticLineNamesRendererKindAndChoice) {
  EXPECT_EQ(DescribeWebGLChoice(GameWebGL::kAuto, {false, std::string(kSoftpipe)}),
            "GL renderer: \"softpipe\" (software); GameWebGL=auto; web views offer WebGL: no");
  EXPECT_EQ(DescribeWebGLChoice(GameWebGL::kOn, {true, std::string(kNvidia)}),
            "GL renderer: \"" + std::string(kNvidia) + "\" (hardware); GameWebGL=on; web views offer WebGL: yes");
  EXPECT_EQ(DescribeWebGLChoice(GameWebGL::kAuto, {true, std::nullopt}),
            "GL renderer: unknown; GameWebGL=auto; web views offer WebGL: yes");
}

}  // namespace
}  // namespace gamebox::platform
