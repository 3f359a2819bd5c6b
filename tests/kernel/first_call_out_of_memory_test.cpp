// The first kernel call of its kind in a process, on a heap that an
// address-space limit has used up: it leaves as std::bad_alloc, by no
// signal, and leaves the reserve whole; once the limit is lifted the same
// call gives its result. Open CASCADE makes much of its state on first use
// (statics, the mesher's and the Boolean's tables), and a new thread's
// start takes memory too; what such a first call made from the reserve
// used to stay there for good, and a first call that reached deeper into
// the stack than start-up had faulted on a stack that could not grow.
//
// Each operation runs in a process of its own that has run no kernel call
// yet: the test starts this program again, this test alone, with the
// operation's name in the environment.
#include "kernel/fixtures.h"
#include "heap/refusals.h"
#include "support/in_a_child.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <gp_Pln.hxx>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kOperationVariable = "NORVALE_FIRST_CALL";

// What may stay of the reserve's 64 MiB after the first call (some hundreds
// of kilobytes of a mesh's triangulation among it), and for good (a few
// kilobytes of Open CASCADE's state).
constexpr std::size_t kMostKeptAfterTheCall = std::size_t(1) << 20;
constexpr std::size_t kMostKeptForGood = std::size_t(64) << 10;

// The volume a closed triangle mesh encloses.
double meshVolume(const nk_mesh_data& mesh) {
  double six = 0;
  for (int t = 0; t < mesh.triangleCount; ++t) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = mesh.positions + 3 * mesh.indices[3 * t + k];
    six += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
           p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
  }
  return six / 6;
}

// A cube of side `a` with every edge rounded by `r`.
double roundedCube(double a, double r) {
  const double s = a - 2 * r;
  return s * s * s + 6 * r * s * s + 3 * M_PI * r * r * s + 4.0 / 3.0 * M_PI * r * r * r;
}

// A cube of side `a` with every edge bevelled by `d`: each corner, cut by
// a triangle, keeps a sixth of its cube of side d.
double bevelledCube(double a, double d) {
  const double s = a - 2 * d;
  return s * s * s + 6 * d * s * s + 12 * s * d * d / 2 + 8 * d * d * d / 6;
}

// A square face of side 10 centred on the z axis at height z.
int storeSquare(double z) {
  return nvtest::storeShape(
      BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, z), gp_Dir(0, 0, 1)), -5, 5, -5, 5).Face());
}

// The edge names of a stored shape, and pointers to them for a call.
struct EdgeNames {
  explicit EdgeNames(int handle) {
    for (int i = 0; i < nk_edge_count(handle); ++i) names.push_back(nk_edge_name(handle, i));
    for (const std::string& name : names) pointers.push_back(name.c_str());
  }
  std::vector<std::string> names;
  std::vector<const char*> pointers;
};

// What a finished operation gave: a volume, or -1 when it gave nothing.
double volumeOf(int handle) {
  const double volume = handle ? nk_volume(handle) : -1;
  nk_release(handle);
  return volume;
}
double meshVolumeOf(nk_mesh_data* mesh) {
  const double volume = mesh ? meshVolume(*mesh) : -1;
  nk_mesh_free(mesh);
  return volume;
}

// Each operation: its inputs, made with memory to spare by calls of other
// kinds, and the call, which answers a measure of its result.
struct Operation {
  const char* name;
  std::function<std::function<double()>()> prepare;
  double expected;
  double tolerance;
};

// A cube of side 10 with its edges rounded by 2 for the meshes, made by a
// fillet before the mesh runs.
int roundedBlock() {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const EdgeNames edges(box);
  const int rounded = nk_fillet(box, edges.pointers.data(), int(edges.pointers.size()), 2, "2");
  nk_release(box);
  return rounded;
}

// A call that rounds or bevels by 1 every edge of a cube of side 10.
std::function<double()> everyEdgeOfACube(int (*blend)(int, const char* const*, int, double, const char*)) {
  const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
  const auto edges = std::make_shared<EdgeNames>(box);
  return [blend, box, edges] {
    return volumeOf(blend(box, edges->pointers.data(), int(edges->pointers.size()), 1, "2"));
  };
}

const Operation kOperations[] = {
    {"mesh",
     [] {
       const int block = roundedBlock();
       return std::function<double()>([block] { return meshVolumeOf(nk_mesh(block, 0.002, 0.05)); });
     },
     roundedCube(10, 2), 1.0},
    {"export mesh",
     [] {
       const int block = roundedBlock();
       return std::function<double()>([block] { return meshVolumeOf(nk_mesh_parallel(block, 0.002, 0.05)); });
     },
     roundedCube(10, 2), 1.0},
    {"cut",
     [] {
       const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
       const int pin = nvtest::storeCylinder(5, 5, 3, 20);
       return std::function<double()>([box, pin] { return volumeOf(nk_boolean(box, pin, 1)); });
     },
     1000 - M_PI * 9 * 10, 1e-6},
    {"fillet", [] { return everyEdgeOfACube(nk_fillet); },
     roundedCube(10, 1), 1e-4},
    {"bevel", [] { return everyEdgeOfACube(nk_bevel); },
     bevelledCube(10, 1), 1e-6},
    {"shell",
     [] {
       const int box = nvtest::storeBox(0, 0, 0, 10, 10, 10);
       return std::function<double()>([box] {
         const char* top[] = {"1:f6"};
         return volumeOf(nk_shell(box, top, 1, 2, "2"));
       });
     },
     1000 - 6 * 6 * 8, 1e-6},
    {"loft",
     [] {
       const int bottom = storeSquare(0);
       const int top = storeSquare(10);
       const std::string bottomFace = nk_face_name(bottom, 0), topFace = nk_face_name(top, 0);
       return std::function<double()>([=] { return volumeOf(nk_loft(bottom, bottomFace.c_str(), top, topFace.c_str(), "2")); });
     },
     1000, 1e-6},
    {"sketch",
     [] {
       return std::function<double()>([] {
         // A 40 x 30 rectangle with a circle inside: the plate with its hole
         // and the disc, whose areas the sketch's box shows as two faces.
         const double plane[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
         const SketchCurve curves[] = {{0, 1001, {0, 0}, {40, 0}, {0, 0}},
                                       {0, 1002, {40, 0}, {40, 30}, {0, 0}},
                                       {0, 1003, {40, 30}, {0, 30}, {0, 0}},
                                       {0, 1004, {0, 30}, {0, 0}, {0, 0}},
                                       {2, 2000, {20, 15}, {5, 0}, {0, 0}}};
         const int sketch = nk_sketch(plane, curves, 5, "1");
         double bounds[6];
         nk_bounds(sketch, bounds);
         const double faces = sketch ? nk_face_count(sketch) : -1;
         nk_release(sketch);
         return faces * 10000 + (bounds[3] - bounds[0]) * 100 + (bounds[4] - bounds[1]);
       });
     },
     2 * 10000 + 40 * 100 + 30, 1e-6},
};

// The process's address space now, in bytes.
rlim_t addressSpace() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return rlim_t(std::stoul(line.substr(7))) << 10;
  }
  return 0;
}

// Takes every block the heap can still give under the address-space limit,
// largest first, and gives them all back when it goes.
class ExhaustedHeap {
 public:
  ExhaustedHeap() {
    for (size_t size = size_t(1) << 20; size >= sizeof(void*); size /= 4) {
      while (void* block = std::malloc(size)) {
        *static_cast<void**>(block) = held_;
        held_ = block;
      }
    }
  }
  ~ExhaustedHeap() {
    while (held_) {
      void* next = *static_cast<void**>(held_);
      std::free(held_);
      held_ = next;
    }
  }
  ExhaustedHeap(const ExhaustedHeap&) = delete;
  ExhaustedHeap& operator=(const ExhaustedHeap&) = delete;

 private:
  void* held_ = nullptr;
};

// In the process started for one operation: its first call runs out of
// memory under a limit at the address space the process holds, with the
// heap used up, and gives its result once the limit is lifted.
void runFirstCall(const Operation& operation) {
  const std::function<double()> call = operation.prepare();
  const rlimit limited{addressSpace(), RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  bool outOfMemory = false;
  {
    const ExhaustedHeap exhausted;
    try {
      call();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(heap::reserveBlocksInUse(), 0);
    // What outlived the call: the state Open CASCADE made on first use, and
    // a mesh's part of a triangulation, left on its shape until the next.
    EXPECT_LT(heap::reserveBytesKept(), kMostKeptAfterTheCall);
  }
  const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lifted), 0);
  EXPECT_NEAR(call(), operation.expected, operation.tolerance) << nk_last_error();
  EXPECT_EQ(heap::reserveBlocksInUse(), 0);
  EXPECT_LT(heap::reserveBytesKept(), kMostKeptForGood);
}

TEST(KernelFirstCallOutOfMemory, EndsInBadAllocLeavesTheReserveWholeAndSucceedsLater) {
  if (!heap::countsRefusals()) GTEST_SKIP() << "a sanitizer's runtime owns the malloc family";
  if (const char* chosen = std::getenv(kOperationVariable)) {
    for (const Operation& operation : kOperations) {
      if (std::string(operation.name) == chosen) return runFirstCall(operation);
    }
    FAIL() << "no operation " << chosen;
  }
  const std::string filter =
      std::string("--gtest_filter=") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
      "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    const int status = nvtest::inAChild(60, [&] {
      ::setenv(kOperationVariable, operation.name, 1);
      ::execl("/proc/self/exe", "kernel_tests", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(status, 0) << (status > 128 ? "ended by signal " + std::to_string(status - 128) : "failed");
  }
}

}  // namespace
