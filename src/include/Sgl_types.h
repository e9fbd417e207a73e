// Shared value types, routine types, enumerations and constants of the library.
// Header-only and stateless.
#pragma once

#include "dbg/Sgl_setup.h"

#include <math.h>
#include <stdint.h>

#include <climits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#ifdef Sgl_USE_float
// Sample arithmetic is single precision everywhere: these names always mean the float functions.
#define COS cosf
#define SIN sinf
#define EXP expf
#define FMOD fmodf
#define CEIL ceilf
#define FLOOR floorf
#define SQRT sqrtf
#define FABS fabsf
#define POW powf
#define ATAN2 atan2f
#endif

// Capacity of each clock domain's queue of signal-activated clocks.
#define MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS 100
// Marker: reading of a file has not started yet.
#define Sgl_FILE_READING_NOT_STARTED UINT_MAX

namespace Sgl {

#ifdef Sgl_USE_float
typedef float Float;
#endif
typedef long double Prec_Float;

class Complex;
class Component;
class Block;
class Source;
class Clock;
class Macro;
class File;
class Clock_trigger;
class logbuf;
struct T_WAVEchunk;
namespace u {
class Copy;
class AudioInput;
class AudioOutput;
}  // namespace u

typedef std::vector<Float> Float_vector;
typedef std::vector<Complex> Complex_vector;
typedef std::vector<Prec_Float> Prec_Float_vector;

typedef Component* Component_ptr;
typedef Block* Block_ptr;
typedef Source* Source_ptr;
typedef Clock* Clock_ptr;
typedef Macro* Macro_ptr;
typedef File* File_ptr;
typedef Clock_trigger* Clock_trigger_ptr;
typedef T_WAVEchunk* T_WAVEchunk_ptr;
typedef Complex* Complex_ptr;
typedef Float* Float_ptr;
typedef void* void_ptr;
typedef std::shared_ptr<logbuf> logbuf_ptr;
namespace u {
typedef Copy* Copy_ptr;
}

// --- Routine types ----------------------------------------------------------------------------

// Input routine of a block: (block, input line, value, calling component).
typedef void (*Block_Execute_ptr)(Block_ptr, uint32_t, Float, Component_ptr);
// Per-cycle routine of a source: (source, clock); true when the source has emitted.
typedef bool (*Source_Execute_ptr)(Source_ptr, Clock_ptr);
// User routine of the user-function block: (no. of inputs, inputs, no. of outputs, outputs,
// user data, user identifier, calling component).
typedef void (*Callback_ptr)(unsigned, Float_ptr, unsigned, Float_ptr, void_ptr*, unsigned,
                             Component_ptr);
// Output-buffer callback: (no. of inputs, no. of outputs, samples, user data, user id, caller).
typedef void (*Buffer_callback_ptr)(unsigned, unsigned, Float_vector&, void_ptr*, unsigned,
                                    Component_ptr);
// Notification callback of the buffer blocks: (component, user identifier).
typedef void (*Notify_callback_ptr)(Component_ptr, unsigned);
// Sleep hook: milliseconds to wait.
typedef void (*ExternalSleep_ptr)(uint32_t);
// Log callback: (source, message, is error); true = write nothing further for this line.
typedef bool (*Message_callback_ptr)(const std::string&, const std::string&, bool);

// --- Enumerations -----------------------------------------------------------------------------

namespace e {

enum class ComponentType : uint32_t { none = 0, block = 1, source = 2, mixed = 3, copy = 4 };

enum class SampleType : int32_t {
  ST_none = 0,
  ST_float = 1,
  ST_scaled_float = 2,
  ST_uchar = 3,
  ST_short = 4,
  ST_int = 5,
  ST_bit = 6,
  ST_bit_reversed = 7,
  ST_bit_text = 8,
  ST_double = 9,
  ST_long_double = 10,
  ST_tchar = 11
};

// There is deliberately no value 2.
enum class FileType : int32_t {
  FT_raw = 0,
  FT_flt = 1,
  FT_flt_no_scaling = 3,
  FT_wav = 4,
  FT_tape = 5
};

enum class OffsetMode : int32_t { standard = 0, skip = 1 };

enum class PSK_type : int32_t {
  BPSK = 0,
  DEBPSK = 1,
  DBPSK = 2,
  QPSK_A = 3,
  QPSK_B = 4,
  DQPSK = 5,
  pi4_QPSK = 6
};

enum class ModulationType : int32_t { PSK = 0, ASK = 1, DPSK = 2, QAM = 3 };

enum class BufferType : int32_t { standard = 0, cyclic = 1, stop_when_full = 2 };

inline ComponentType operator|(ComponentType left, ComponentType right) {
  return static_cast<ComponentType>(static_cast<uint32_t>(left) | static_cast<uint32_t>(right));
}
inline ComponentType operator&(ComponentType left, ComponentType right) {
  return static_cast<ComponentType>(static_cast<uint32_t>(left) & static_cast<uint32_t>(right));
}

}  // namespace e

// Sound-driver callbacks: member routines of the audio blocks taking the sample type of the raw
// data and the raw bytes; true when the buffer was taken.
typedef bool (u::AudioInput::*input_callback_function)(const e::SampleType&,
                                                       const std::vector<uint8_t>&);
typedef bool (u::AudioOutput::*output_callback_function)(const e::SampleType&,
                                                         const std::vector<uint8_t>&);

// --- Constants --------------------------------------------------------------------------------

const Float M_PIx1 = 3.14159265358979323846f;
const Float M_PIx2 = 6.28318530717958647692f;
const Float M_PI_f = 3.14159265358979323846f;
const Float M_PI_2_f = 1.57079632679489661923f;
const Float M_PI_4_f = 0.78539816339744830962f;
const Float M_1_PI_f = 0.31830988618379067154f;
const Float M_2_PI_f = 0.63661977236758134308f;
const Float M_2_SQRTPI_f = 1.12837916709551257390f;
const Float M_SQRT2_f = 1.41421356237309504880f;
const Float M_SQRT1_2_f = 0.70710678118654752440f;
const Float M_E_f = 2.7182818284590452354f;
const Float M_LOG2E_f = 1.4426950408889634074f;
const Float M_LOG10E_f = 0.43429448190325182765f;
const Float M_LN2_f = 0.69314718055994530942f;
const Float M_LN10_f = 2.30258509299404568402f;

// The double value of pi held as long double (not the long double nearest pi).
const Prec_Float M_PIx1_prec = static_cast<Prec_Float>(3.141592653589793);
const Prec_Float M_PIx2_prec = 2 * M_PIx1_prec;

const uint32_t CallbackID_mask = 0x00FFFFFF;
const uint32_t CallbackID_signal_mask = 0xFF000000;
const uint32_t CallbackID_signal_start = 0x01FFFFFF;
const uint32_t CallbackID_signal_stop = 0x02FFFFFF;

const uint32_t MaxOutputIndex = 0xFFFFFFFD;
const uint32_t MaxInputIndex = 0xFFFFFFFD;
const uint32_t Callback_Init = 0xFFFFFFFF;
const uint32_t Callback_Delete = 0xFFFFFFFE;
const uint32_t FO_TheOnlyOutput = 0xFFFFFFFE;
const uint32_t FO_NoOutput = 0xFFFFFFFF;
const uint32_t FO_NoInput = 0xFFFFFFFF;

// Bounds on what an argument may size, so that a wrong number (a negative one passed as
// unsigned, a slip of a digit) is refused with an error line instead of ending the program
// with an allocation failure.
// Most lines one component may have from a count given at once, 2^16: every line also carries
// its ports, found by name, so building a block grows with the square of its lines.
const uint32_t MaxNoOfLines = uint32_t{1} << 16;
// Most values (Sgl::Float; a complex value counts two) one table sized from an argument may
// hold: 1 GiB.
const uint64_t MaxTableValues = uint64_t{1} << 28;

// --- Complex value ----------------------------------------------------------------------------

// Two floats, re then im, nothing else: a Complex_vector is interleaved re/im storage.
// Every operation rounds each product and sum to float on its own, in the order written.
class Complex {
 public:
  Float re;
  Float im;

  Complex() : re(0), im(0) {}
  Complex(const Float& re_in) : re(re_in), im(0) {}  // NOLINT: implicit on purpose
  // Any arithmetic types (float, double, long double, integers), both converted to Float.
  template <typename T, typename U,
            typename = typename std::enable_if<std::is_arithmetic<T>::value &&
                                               std::is_arithmetic<U>::value>::type>
  Complex(const T& re_in, const U& im_in)
      : re(static_cast<Float>(re_in)), im(static_cast<Float>(im_in)) {}

  void set(Float re_in) {
    re = re_in;
    im = 0;
  }
  void set(Float re_in, Float im_in) {
    re = re_in;
    im = im_in;
  }
  void set(double re_in, double im_in) {
    re = static_cast<Float>(re_in);
    im = static_cast<Float>(im_in);
  }
  void set(Complex number) {
    re = number.re;
    im = number.im;
  }

  void add(Complex number) {
    re = re + number.re;
    im = im + number.im;
  }
  void sub(Complex number) {
    re = re - number.re;
    im = im - number.im;
  }

  void multiply_by(Complex factor) {
    Float temp = re;
    re = factor.re * temp - factor.im * im;
    im = factor.im * temp + factor.re * im;
  }
  void multiply_by_conj(Complex factor) {
    Float temp = re;
    re = factor.re * temp + factor.im * im;
    im = (-temp) * factor.im + factor.re * im;
  }
  void multiply_by(Float factor) {
    re = re * factor;
    im = im * factor;
  }
  void divide_by(Complex factor) {
    Float mod = sqrtf(factor.re * factor.re + factor.im * factor.im);
    re = re / mod;
    im = im / mod;
    multiply_by(Complex(factor.re / mod, -factor.im / mod));
  }

  Float abs() const { return sqrtf(re * re + im * im); }
  Float angle() const { return atan2f(im, re); }
};

inline Complex operator*(const Complex& left, const Complex& right) {
  return Complex(left.re * right.re - left.im * right.im, left.im * right.re + left.re * right.im);
}
inline Complex operator-(const Complex& left, const Complex& right) {
  return Complex(left.re - right.re, left.im - right.im);
}
inline Complex& operator+=(Complex& left, const Complex& right) {
  left.add(right);
  return left;
}
inline Float abs(const Complex& val) { return sqrtf(val.re * val.re + val.im * val.im); }
inline Float abs2(const Complex& val) { return val.im * val.im + val.re * val.re; }

}  // namespace Sgl

// --- Shorthands for block and source routines -------------------------------------------------

// Parameters of a block input routine; most routines ignore some of them.
#define INPUT_EXECUTE_ARGS                                                  \
  [[maybe_unused]] Sgl::Block_ptr block, [[maybe_unused]] uint32_t InputNo, \
      [[maybe_unused]] Sgl::Float value, [[maybe_unused]] Sgl::Component_ptr Caller
// Parameters of a source output routine.
#define OUTPUT_EXECUTE_ARGS \
  [[maybe_unused]] Sgl::Source_ptr source, [[maybe_unused]] Sgl::Clock_ptr clock
// Calls the stored input routine of receiver `target` with its pointer and the caller
// converted to the base pointer types.
#define EXECUTE_PTR(target, InputNo, value, Caller)                              \
  (target)->Execute_ptr(static_cast<Sgl::Block_ptr>(target), (InputNo), (value), \
                        static_cast<Sgl::Component_ptr>(Caller))
// Direct call of a named input routine.
#define EXECUTE_INPUT_CALLBACK(routine, block, InputNo, value, Caller) \
  routine((block), (InputNo), (value), (Caller))
// Calls the stored output routine of source `src`.
#define OUTPUT_EXECUTE_PTR(src, clock) \
  (src)->OutputExecute_ptr(static_cast<Sgl::Source_ptr>(src), (clock))
