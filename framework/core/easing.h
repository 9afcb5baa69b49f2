/*
 * Callers reach a curve through IEasing, built directly or by Curve's Factory. Curve fills in
 * EaseInOut by passing itself to InOutHelper, which calls back into the derived class, so most of
 * the curves define just EaseIn and EaseOut. Linear and Back supply their own EaseInOut. Elastic
 * is the one curve with per-object data; the others keep nothing between calls.
 */
#pragma once
// Easing curves: each maps progress t (0 at the start, 1 at the end) to an
// eased value, in three forms. Progress outside [0, 1] is not clamped.

#include <memory>

namespace Zelvo {

class IEasing {
 public:
  virtual ~IEasing() = default;
  virtual float EaseIn(float t) const = 0;
  virtual float EaseOut(float t) const = 0;
  virtual float EaseInOut(float t) const = 0;
};

class Easing {
 public:
  enum class EasingType { In = 0, Out = 1, InOut = 2 };

  // The first half eases in, the second eases out.
  static float InOutHelper(const IEasing& ease, float t);

  // The derived class passes itself as Derived, so one Factory serves the curves; Derived must
  // have a default constructor.
  template <class Derived>
  class Curve : public IEasing {
   public:
    static std::unique_ptr<IEasing> Factory() { return std::make_unique<Derived>(); }
    float EaseInOut(float t) const override { return InOutHelper(*this, t); }
  };

  class Linear final : public Curve<Linear> {
   public:
    float EaseIn(float t) const override { return t; }
    float EaseOut(float t) const override { return t; }
    // Joining two straight halves gives t again (0.3 gives 0.6 * 0.5), so the detour through
    // InOutHelper is skipped.
    float EaseInOut(float t) const override { return t; }
  };

  class Quartic final : public Curve<Quartic> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  class Quintic final : public Curve<Quintic> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  class Sinusoidal final : public Curve<Sinusoidal> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  // No special case at the ends: EaseIn(0) is 2^-10.
  class Exponential final : public Curve<Exponential> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  class Circular final : public Curve<Circular> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  class Back final : public Curve<Back> {
   public:
    static constexpr float s = 1.70158f;
    // About s * 1.525.
    static constexpr float s2 = 2.5949094f;
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
    // Back cannot use InOutHelper, which would keep s: at 0.25 that gives about -0.044, whereas s2
    // gives about -0.100.
    float EaseInOut(float t) const override;
  };

  class Bounce final : public Curve<Bounce> {
   public:
    float EaseIn(float t) const override;
    float EaseOut(float t) const override;
  };

  class Elastic final : public Curve<Elastic> {
   public:
    static constexpr float p = 0.3f;
    float a = 1.0f;  // amplitude
    float EaseIn(float t) const override { return Calc(t, true); }
    float EaseOut(float t) const override { return Calc(t, false); }

   private:
    float Calc(float t, bool easingIn) const;
  };
};

}  // namespace Zelvo
