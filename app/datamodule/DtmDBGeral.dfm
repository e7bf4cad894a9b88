object dtmDBGeral: TdtmDBGeral
  Left = 0
  Top = 0
  object adcGeral: TADOConnection
    LoginPrompt = False
    DriverName = 'QSQLITE'
    Left = 24
    Top = 16
  end
  object dtbGeral: TIBDatabase
    LoginPrompt = False
    SQLDialect = 3
    DefaultTransaction = ibtGeral
    Params.Strings = (
      'lc_ctype=WIN1252')
    Left = 96
    Top = 16
  end
  object ibtGeral: TIBTransaction
    DefaultDatabase = dtbGeral
    Params.Strings = (
      'read'
      'read_committed'
      'rec_version'
      'nowait')
    Left = 168
    Top = 16
  end
end
