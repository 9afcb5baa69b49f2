// The baseline of the codec benchmark: the same player record written and
// read by the .NET XmlSerializer (run under Mono), in the same stored form
// (Base64 of the UTF-8 XML with its byte-order mark).
//
//   mono GameDataXmlBench.exe <file with the stored text> <iterations>
//
// Prints "us_per_save_load <microseconds>" and "xml_bytes <bytes>".

using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Text;
using System.Xml.Serialization;

public enum DogSex { BOY, GIRL, UNDEFINED }

public class DogFeelings {
  public DateTime timeLastRefresh;
  public DateTime timeLastAwake;
  public int touchesToWakeUp;
  public int Love { get; set; }
  public int Joy { get; set; }
  public int Discipline { get; set; }
}

public class DogHealth {
  public DateTime lastFeed;
  public DateTime lastDrink;
  public DateTime lastWash;
  public DateTime lastExercise;
}

public class PlayerDogData {
  public int id;
  public bool adopted;
  public int level;
  public int cards;
  public string name;
  public DogSex sex;
  public DogFeelings feelingsState;
  public DogHealth healthState;
  public int victories;
  public DateTime lastGiftTime;
}

public class PlayerCardData {
  public int id;
  public bool unlocked;
  public int level;
}

public class GameData {
  public string Username { get; set; }
  public string Password { get; set; }
  public float MasterVolume { get; set; }
  public float MasterVolumeDB { get; set; }
  public bool Music { get; set; }
  public bool SoundFX { get; set; }
  public bool VisualFX { get; set; }
  public string DisplayName { get; set; }
  public int SelectedDog { get; set; }
  public long XPPoints { get; set; }
  public long EloPoints { get; set; }
  public long SoftCurrency { get; set; }
  public long HardCurrency { get; set; }
  public string CountryCode { get; set; }
  public bool LeftHanded { get; set; }
  public DateTime lastDayBonesticks { get; set; }
  public int bonesticksGainsToday { get; set; }
  public int InterstitialCount { get; set; }
  public PlayerDogData[] DogsData { get; set; }
  public PlayerCardData[] CardsData { get; set; }
  public DateTime InstallationTime { get; set; }
  public bool Analytics_First_Action { get; set; }
  public bool Analytics_FirstSession_Sent { get; set; }
  public bool Analytics_First_Product_Bought { get; set; }
  public bool Analytics_First_Product_Bought_RealMoney { get; set; }
  public bool Analytics_First_Product_Bought_After_RealMoney { get; set; }
  public bool Analytics_Second_Product_Bought_After_RealMoney { get; set; }
  public DateTime DogShelterRefreshDate { get; set; }
  public int DogShelterRefreshQuarter { get; set; }
  public int DogShelterCurrentDogID { get; set; }
  public List<int> DogShelterSequence { get; set; }
  public int ShopCurrentDogCardID { get; set; }
  public int ShopCurrentDogCardBought { get; set; }
  public int ShopCurrentSkillCardID { get; set; }
  public int ShopCurrentSkillCardBought { get; set; }
  public List<int> ShopDogCardSequence { get; set; }
  public List<int> ShopSkillCardSequence { get; set; }
  public List<int> LastMatchesPositions { get; set; }
  public DateTime LastMatchDate { get; set; }
  public string currentLanguage { get; set; }
  public int LastTipSeen { get; set; }
  public string localLootbox { get; set; }
  public int GamesForGameplayRewarded { get; set; }
}

public static class GameDataXmlBench {
  static string Save(XmlSerializer serializer, GameData record) {
    var bytes = new MemoryStream();
    using (var writer = new StreamWriter(bytes, new UTF8Encoding(true))) serializer.Serialize(writer, record);
    return Convert.ToBase64String(bytes.ToArray());
  }

  static GameData Load(XmlSerializer serializer, string stored) {
    using (var bytes = new MemoryStream(Convert.FromBase64String(stored)))
      return (GameData)serializer.Deserialize(bytes);
  }

  public static int Main(string[] args) {
    if (args.Length != 2) {
      Console.Error.WriteLine("usage: GameDataXmlBench.exe <stored text file> <iterations>");
      return 2;
    }
    string stored = File.ReadAllText(args[0]).Trim();
    int iterations = int.Parse(args[1]);
    var serializer = new XmlSerializer(typeof(GameData));
    GameData record = Load(serializer, stored);
    int xmlBytes = Convert.FromBase64String(Save(serializer, record)).Length;
    // Warm up the JIT and the serializer's generated code first.
    for (int i = 0; i < Math.Max(50, iterations / 10); ++i) record = Load(serializer, Save(serializer, record));
    var clock = Stopwatch.StartNew();
    for (int i = 0; i < iterations; ++i) record = Load(serializer, Save(serializer, record));
    clock.Stop();
    double us = clock.Elapsed.TotalMilliseconds * 1000.0 / iterations;
    Console.WriteLine("us_per_save_load " + us.ToString(System.Globalization.CultureInfo.InvariantCulture));
    Console.WriteLine("xml_bytes " + xmlBytes);
    return 0;
  }
}
