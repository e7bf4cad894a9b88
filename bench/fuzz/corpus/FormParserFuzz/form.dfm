inherited frmTeste: TfrmTeste
  Caption = 'Pedido Parcialmente Atendido '
  Font.Name = 'MS Sans Serif'
  object lblFilial: TLabel
    Caption = 'Fi'#237'lial' + ' x'
    Anchors = [akLeft, akTop]
  end
  object msgPadrao: TMessages
    Messages.Strings = (
      'Filial_Inf|Informe a filial.')
  end
  object qryFilial: TADOIBQuery
    Params = <
      item
        Name = 'P_CDFILIAL'
        DataType = ftString
      end>
    Data = {0102FF}
    Left = -8
  end
end
